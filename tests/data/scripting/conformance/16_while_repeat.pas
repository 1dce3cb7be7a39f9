program WhileRepeat;
var
  i, n: Integer;
begin
  i := 0;
  while i < 5 do
  begin
    Write(i);
    i := i + 1;
  end;
  Writeln;
  i := 10;
  repeat
    Write(i, ' ');
    i := i - 3;
  until i < 0;
  Writeln;
  n := 27;
  i := 0;
  while n <> 1 do
  begin
    if Odd(n) then n := 3 * n + 1 else n := n div 2;
    Inc(i);
  end;
  Writeln('collatz steps ', i);
  repeat until True;
  Writeln('end');
end.
