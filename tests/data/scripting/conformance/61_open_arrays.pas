program OpenArrays;

function Sum(const a: array of Integer): Integer;
var i: Integer;
begin
  Result := 0;
  for i := Low(a) to High(a) do Result := Result + a[i];
end;

function Join(const parts: array of string; const sep: string): string;
var i: Integer;
begin
  Result := '';
  for i := 0 to High(parts) do
  begin
    if i > 0 then Result := Result + sep;
    Result := Result + parts[i];
  end;
end;

var
  d: array of Integer;
  names: array of string;
begin
  SetLength(d, 3);
  d[0] := 4; d[1] := 5; d[2] := 6;
  Writeln(Sum(d));
  SetLength(names, 3);
  names[0] := 'a'; names[1] := 'b'; names[2] := 'c';
  Writeln(Join(names, ', '));
end.
