program Functions;
uses SysUtils;

function Square(x: Integer): Integer;
begin
  Result := x * x;
end;

function Cube(x: Integer): Integer;
begin
  Cube := x * x * x;
end;

function Max3(a, b, c: Integer): Integer;
begin
  Result := a;
  if b > Result then Result := b;
  if c > Result then Result := c;
end;

function Describe(n: Integer): string;
begin
  Result := 'n=' + IntToStr(n);
  Result := Result + '!';
end;

function Half(x: Double): Double;
begin
  Result := x / 2;
end;

function IsEven(n: Integer): Boolean;
begin
  Result := n mod 2 = 0;
end;

begin
  Writeln(Square(7), ' ', Cube(3), ' ', Max3(4, 9, 2), ' ', Describe(5));
  Writeln(Half(5):0:2, ' ', IsEven(4), ' ', IsEven(7));
  Writeln(Square(Square(2)) + Cube(2));
end.
