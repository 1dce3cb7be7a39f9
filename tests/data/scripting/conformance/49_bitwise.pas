program Bitwise;
var
  a, b: Integer;
  x: Int64;
begin
  a := $F0; b := $3C;
  Writeln(a and b, ' ', a or b, ' ', a xor b, ' ', not a);
  Writeln(1 shl 10, ' ', 1024 shr 3, ' ', a shl 4, ' ', a shr 4);
  a := 1;
  a := a shl 31;
  Writeln(a);
  a := -16;
  a := a shr 2;
  Writeln(a);
  x := 1;
  x := x shl 40;
  Writeln(x, ' ', x shr 38);
  Writeln((5 and 3) = 1, ' ', 6 or 1);
end.
