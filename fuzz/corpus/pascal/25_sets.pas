program Sets;
type
  TColor = (Red, Green, Blue, White);
  TColors = set of TColor;
  TDigits = set of 0..9;
var
  a, b, c: TColors;
  d: TDigits;
  i: Integer;
  col: TColor;
begin
  a := [Red, Blue];
  b := [Blue, White];
  c := a + b;
  for col := Red to White do
    if col in c then Write(Ord(col), ' ');
  Writeln;
  c := a * b;
  Writeln(Blue in c, ' ', Red in c);
  c := a - b;
  Writeln(Red in c, ' ', Blue in c);
  Writeln(a = [Blue, Red], ' ', a <> b, ' ', [Red] <= a, ' ', a >= [Red, Green]);
  Include(a, Green);
  Exclude(a, Red);
  Writeln(Red in a, ' ', Green in a);
  d := [1, 3, 5..7];
  for i := 0 to 9 do
    if i in d then Write(i);
  Writeln;
  d := [];
  Writeln(5 in d, ' ', d = []);
end.
