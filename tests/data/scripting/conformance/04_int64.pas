program Int64Test;
uses SysUtils;
var
  a, b: Int64;
  i: Integer;
begin
  a := 1;
  for i := 1 to 62 do a := a * 2;
  Writeln(a);
  b := a * 2;
  Writeln(b);
  b := b - 1;
  Writeln(b);
  a := 9223372036854775807;
  a := a + 1;
  Writeln(a);
  a := 1000000000;
  a := a * 1000000000;
  Writeln(a, ' ', a div 7, ' ', a mod 7);
  i := 2000000000;
  a := Int64(i) * 3;
  Writeln(a);
  Writeln(IntToStr(a), ' ', StrToInt64('-123456789012'));
end.
