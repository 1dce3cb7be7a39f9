program Procedures;
var
  counter: Integer;

procedure Greet(const Name: string);
begin
  Writeln('Hello, ', Name);
end;

procedure Bump;
begin
  counter := counter + 1;
end;

procedure ShowSum(a, b: Integer; c: Integer);
begin
  Writeln(a, '+', b, '+', c, '=', a + b + c);
end;

procedure Early(n: Integer);
begin
  if n < 0 then
  begin
    Writeln('negative');
    Exit;
  end;
  Writeln('value ', n);
end;

begin
  Greet('World');
  counter := 0;
  Bump; Bump; Bump();
  Writeln(counter);
  ShowSum(1, 2, 3);
  Early(-1);
  Early(5);
end.
