program Integers;
var
  a, b, c: Integer;
  w: Word;
  by: Byte;
  sh: ShortInt;
  sm: SmallInt;
  card: Cardinal;
begin
  a := 7; b := 3;
  Writeln(a + b, ' ', a - b, ' ', a * b, ' ', a div b, ' ', a mod b);
  c := MaxInt;
  c := c + 1;
  Writeln('wrap: ', c);
  c := -2147483647 - 1;
  c := c - 1;
  Writeln('wrap down: ', c);
  c := 65536;
  c := c * c;
  Writeln('mul wrap: ', c);
  c := 100000;
  c := c * 100000;
  Writeln('mul wrap 2: ', c);
  by := 250; by := by + 10; Writeln('byte: ', by);
  w := 65535; w := w + 2; Writeln('word: ', w);
  sh := 127; sh := sh + 1; Writeln('shortint: ', sh);
  sm := -32768; sm := sm - 1; Writeln('smallint: ', sm);
  card := 0; card := card - 1; Writeln('cardinal: ', card);
  Writeln(-a, ' ', +b, ' ', -(a - 10));
  Writeln(Abs(-5), ' ', Sqr(9), ' ', Odd(3), ' ', Odd(4));
end.
