program IncDec;
type TRec = record N: Integer; end;
var
  i: Integer;
  b: Byte;
  x: Int64;
  r: TRec;
  a: array[0..2] of Integer;
begin
  i := 10;
  Inc(i); Inc(i, 5); Dec(i); Dec(i, 3);
  Writeln(i);
  b := 255; Inc(b);
  Writeln(b);
  x := 1; Inc(x, 1000000000000);
  Writeln(x);
  r.N := 1; Inc(r.N, 9);
  Writeln(r.N);
  a[1] := 5; Inc(a[1]); Dec(a[2], 2);
  Writeln(a[1], ' ', a[2]);
  i := MaxInt; Inc(i);
  Writeln(i);
end.
