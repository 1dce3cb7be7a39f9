program ForLoops;
var
  i, j, sum: Integer;
  c: Char;
begin
  sum := 0;
  for i := 1 to 100 do sum := sum + i;
  Writeln(sum);
  for i := 5 downto 1 do Write(i, ' ');
  Writeln;
  for i := 1 to 0 do Writeln('never');
  for i := 3 to 3 do Writeln('once ', i);
  for i := 1 to 3 do
    for j := i to 3 do
      Write(i, j, ' ');
  Writeln;
  for c := 'x' to 'z' do Write(c);
  Writeln;
  j := 3;
  for i := 1 to j do j := 10;
  Writeln('limit fixed: ', j);
  sum := 0;
  for i := -2147483647 - 1 to -2147483647 + 1 do sum := sum + 1;
  Writeln(sum);
  sum := 0;
  for i := 2147483647 - 2 to 2147483647 do sum := sum + 1;
  Writeln(sum);
end.
