program StringBuilding;
uses SysUtils;
var
  s: string;
  i: Integer;
begin
  s := '';
  for i := 1 to 1000 do
    s := s + Chr(Ord('a') + i mod 26);
  Writeln(Length(s), ' ', Copy(s, 1, 30));
  s := '';
  for i := 1 to 50 do
    s := s + IntToStr(i) + ';';
  Writeln(s);
end.
