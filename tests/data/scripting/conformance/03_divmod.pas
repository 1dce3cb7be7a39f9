program DivMod;
var i, j: Integer;
begin
  for i := -7 to 7 do
    if i <> 0 then
    begin
      j := 17;
      Write(j div i, ':', j mod i, ' ');
      j := -17;
      Writeln(j div i, ':', j mod i);
    end;
  Writeln(7 div 2, ' ', -7 div 2, ' ', 7 mod -2, ' ', -7 mod -2);
end.
