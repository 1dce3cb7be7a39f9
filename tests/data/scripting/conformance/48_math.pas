program MathTest;
uses Math;
begin
  Writeln(Power(2, 10):0:0, ' ', Sqrt(2):0:6, ' ', Exp(1):0:6, ' ', Ln(10):0:6);
  Writeln(Sin(0):0:3, ' ', Cos(0):0:3, ' ', ArcTan(1) * 4:0:6);
  Writeln(Max(3, 7), ' ', Min(3, 7), ' ', Max(2.5, 1.5):0:1);
  Writeln(Abs(-7), ' ', Abs(-7.25):0:2);
  Writeln(Pi:0:10);
  Writeln(IntPower(3, 4):0:0, ' ', Log10(1000):0:1);
  Writeln(Floor(-2.5), ' ', Ceil(2.1));
end.
