program MultiDim;
type
  TMatrix = array[1..3, 1..3] of Integer;
var
  m, t: TMatrix;
  g: array[0..2] of array[0..2] of Char;
  i, j: Integer;
begin
  for i := 1 to 3 do
    for j := 1 to 3 do
      m[i, j] := i * 10 + j;
  t := m;
  t[2][2] := 0;
  for i := 1 to 3 do
  begin
    for j := 1 to 3 do Write(m[i][j]:4);
    Writeln;
  end;
  Writeln(t[2, 2], ' ', m[2, 2]);
  for i := 0 to 2 do
    for j := 0 to 2 do
      if i = j then g[i, j] := 'X' else g[i][j] := '.';
  for i := 0 to 2 do
  begin
    for j := 0 to 2 do Write(g[i, j]);
    Writeln;
  end;
end.
