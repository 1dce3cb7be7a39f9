program Recursion;

function Fact(n: Integer): Int64;
begin
  if n <= 1 then Result := 1 else Result := n * Fact(n - 1);
end;

function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;

function Ackermann(m, n: Integer): Integer;
begin
  if m = 0 then Result := n + 1
  else if n = 0 then Result := Ackermann(m - 1, 1)
  else Result := Ackermann(m - 1, Ackermann(m, n - 1));
end;

procedure Hanoi(n: Integer; from, to_, via: Char);
begin
  if n = 0 then Exit;
  Hanoi(n - 1, from, via, to_);
  Write(from, to_, ' ');
  Hanoi(n - 1, via, to_, from);
end;

function Gcd(a, b: Integer): Integer;
begin
  if b = 0 then Result := a else Result := Gcd(b, a mod b);
end;

begin
  Writeln(Fact(20));
  Writeln(Fib(20));
  Writeln(Ackermann(2, 3));
  Hanoi(3, 'A', 'C', 'B');
  Writeln;
  Writeln(Gcd(1071, 462));
end.
