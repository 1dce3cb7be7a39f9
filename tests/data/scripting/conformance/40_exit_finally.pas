program ExitFinally;
uses SysUtils;
var
  trace: string;

function Find(n: Integer): Integer;
var i: Integer;
begin
  Result := -1;
  for i := 0 to 10 do
  begin
    try
      if i = n then
      begin
        Result := i * 100;
        Exit;
      end;
    finally
      if i = n then trace := trace + 'found;';
    end;
  end;
  trace := trace + 'none;';
end;

procedure Nested;
begin
  try
    try
      Exit;
    finally
      trace := trace + 'inner;';
    end;
  finally
    trace := trace + 'outer;';
  end;
  trace := trace + 'unreached;';
end;

begin
  trace := '';
  Writeln(Find(3), ' ', Find(20));
  Nested;
  Writeln(trace);
end.
