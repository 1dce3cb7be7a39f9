program ExceptionsLoop;
uses SysUtils;
var
  i, ok, bad: Integer;
  inputs: array[0..5] of string = ('1', 'x', '3', '', '5', '6y');
begin
  ok := 0; bad := 0;
  for i := 0 to 5 do
  begin
    try
      ok := ok + StrToInt(inputs[i]);
    except
      on E: EConvertError do Inc(bad);
    end;
  end;
  Writeln(ok, ' ', bad);
end.
