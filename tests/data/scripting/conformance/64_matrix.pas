program Matrix;
const N = 3;
type
  TMat = array[0..N - 1, 0..N - 1] of Double;
var
  a, b, c: TMat;
  i, j, k: Integer;
begin
  for i := 0 to N - 1 do
    for j := 0 to N - 1 do
    begin
      a[i, j] := i + j;
      if i = j then b[i, j] := 2 else b[i, j] := 0;
    end;
  for i := 0 to N - 1 do
    for j := 0 to N - 1 do
    begin
      c[i, j] := 0;
      for k := 0 to N - 1 do c[i, j] := c[i, j] + a[i, k] * b[k, j];
    end;
  for i := 0 to N - 1 do
  begin
    for j := 0 to N - 1 do Write(c[i, j]:6:1);
    Writeln;
  end;
end.
