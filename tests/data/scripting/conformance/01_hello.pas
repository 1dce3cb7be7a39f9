program Hello;
begin
  Writeln('Hello, world');
  Write('a', 'b');
  Write(1, 2);
  Writeln;
  Writeln('x = ', 42, ', ch = ', 'z', ', ok = ', True);
end.
