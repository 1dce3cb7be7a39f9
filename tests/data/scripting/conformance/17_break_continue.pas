program BreakContinue;
var
  i, j: Integer;
begin
  for i := 1 to 10 do
  begin
    if i mod 2 = 0 then Continue;
    if i > 7 then Break;
    Write(i, ' ');
  end;
  Writeln;
  i := 0;
  while True do
  begin
    Inc(i);
    if i = 3 then Continue;
    if i > 5 then Break;
    Write(i, ' ');
  end;
  Writeln;
  i := 0;
  repeat
    Inc(i);
    if i = 2 then Continue;
    Write(i, ' ');
  until i >= 4;
  Writeln;
  for i := 1 to 3 do
    for j := 1 to 3 do
    begin
      if j = 2 then Break;
      Write(i, ':', j, ' ');
    end;
  Writeln;
end.
