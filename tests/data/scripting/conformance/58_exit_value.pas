program ExitValue;

function FirstNeg(const a: array of Integer): Integer;
var i: Integer;
begin
  for i := 0 to High(a) do
    if a[i] < 0 then Exit(i);
  Result := -1;
end;

function Sign(x: Integer): string;
begin
  if x > 0 then Exit('plus');
  if x < 0 then Exit('minus');
  Result := 'zero';
end;

var data: array of Integer;
begin
  SetLength(data, 4);
  data[0] := 3; data[1] := 1; data[2] := -4; data[3] := -1;
  Writeln(FirstNeg(data));
  Writeln(Sign(5), ' ', Sign(-5), ' ', Sign(0));
end.
