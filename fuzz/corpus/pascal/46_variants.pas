program VariantTest;
uses SysUtils, Variants;
var
  v, w: Variant;
  i: Integer;
  s: string;
  d: Double;
begin
  v := 42;
  i := v;
  Writeln(i + 1);
  v := 'text';
  s := v;
  Writeln(s);
  v := 2.5;
  d := v;
  Writeln(d:0:2);
  v := 10;
  w := 5;
  Writeln(VarToStr(v + w), ' ', VarToStr(v * w), ' ', VarToStr(v - w));
  v := '7';
  i := v;
  Writeln(i * 2);
  v := True;
  Writeln(VarToStr(v));
  v := 3;
  Writeln(v = 3, ' ', v > 2);
  v := 'abc';
  w := 'def';
  Writeln(VarToStr(v + w));
end.
