program StaticArrays;
var
  a: array[1..5] of Integer;
  b: array[0..4] of Integer;
  z: array[-2..2] of Char;
  i, sum: Integer;
begin
  for i := 1 to 5 do a[i] := i * i;
  sum := 0;
  for i := Low(a) to High(a) do sum := sum + a[i];
  Writeln(sum, ' ', Low(a), ' ', High(a), ' ', Length(a));
  for i := 0 to 4 do b[i] := a[i + 1] * 2;
  b[0] := 99;
  Writeln(a[1], ' ', b[0], ' ', b[4]);
  for i := -2 to 2 do z[i] := Chr(Ord('c') + i);
  for i := -2 to 2 do Write(z[i]);
  Writeln;
end.
