program ConstExpr;
const
  A = 10;
  B = A * 2 + 1;
  C = (A + B) div 3;
  D = A mod 3;
  E = -A;
  F = A / 4;
  G = 'abc' + 'def';
  H = Ord('Z') - Ord('A');
  I = Chr(65 + 2);
  J = High(Byte);
  K = [1, 2, 3];
  L = (A > 5) or (B < 0);
  M = SizeOf(Integer);
var
  arr: array[0..C] of Integer;
begin
  Writeln(A, ' ', B, ' ', C, ' ', D, ' ', E, ' ', F:0:2, ' ', G, ' ', H, ' ', I, ' ', J);
  Writeln(2 in K, ' ', L, ' ', M, ' ', High(arr));
end.
