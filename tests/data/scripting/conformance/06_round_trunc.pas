program RoundTrunc;
uses Math, SysUtils;
var
  d: Double;
  i: Integer;
const
  vals: array[0..9] of Double = (0.5, 1.5, 2.5, 3.5, -0.5, -1.5, -2.5, 2.4, 2.6, -2.6);
begin
  for i := 0 to 9 do
  begin
    d := vals[i];
    Writeln(d:0:1, ' round=', Round(d), ' trunc=', Trunc(d), ' int=', Int(d):0:1, ' frac=', Frac(d):0:1);
  end;
  Writeln(Ceil(1.2), ' ', Floor(-1.2), ' ', Ceil(-1.2), ' ', Floor(1.8));
end.
