program JumpsIntoConditions;
var n, i, c: Integer; x: Boolean;
begin
  c := 0;
  for n := 0 to 5 do
  begin
    x := n = 4;
    if x or (n < 2) then c := c + 1;
    if (n > 1) and (n < 4) then c := c + 10;
    if not (n >= 3) then c := c + 100;
  end;
  Writeln(c);
  i := 0;
  repeat
    i := i + 1;
    if i = 3 then Continue;
    c := c + i;
  until i >= 5;
  Writeln(c);
  i := 10;
  while i > 0 do begin i := i - 3; if i = 4 then Break; end;
  Writeln(i);
end.
