program Reals;
uses SysUtils;
var
  x, y: Double;
begin
  x := 10;
  y := 4;
  Writeln(x / y:0:3);
  Writeln(7 / 2:0:2);
  Writeln(x * y:8:2, '|');
  Writeln(-x / 3:10:4, '|');
  Writeln(0.1 + 0.2:0:10);
  Writeln(1e10:0:0);
  Writeln(2.5:0:0, ' ', 3.5:0:0, ' ', 0.125:0:2);
  Writeln(FloatToStr(1.5), ' ', FloatToStr(100), ' ', FloatToStr(1/3), ' ', FloatToStr(-0.25));
  Writeln(FloatToStr(123456789012345.0), ' ', FloatToStr(1e20), ' ', FloatToStr(0.0001));
  x := 1.0;
  y := x / 3 * 3;
  Writeln(y = 1.0);
  Writeln(x < y, ' ', x >= 1);
  Writeln(Sqrt(16):0:1, ' ', Sqr(1.5):0:2, ' ', Abs(-2.5):0:1);
end.
