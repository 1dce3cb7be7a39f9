program BubbleSort;
var
  a: array[0..9] of Integer = (5, 3, 9, 1, 7, 2, 8, 6, 4, 0);
  i, j, t: Integer;
  swapped: Boolean;
begin
  for i := High(a) downto 1 do
  begin
    swapped := False;
    for j := 0 to i - 1 do
      if a[j] > a[j + 1] then
      begin
        t := a[j]; a[j] := a[j + 1]; a[j + 1] := t;
        swapped := True;
      end;
    if not swapped then Break;
  end;
  for i := 0 to 9 do Write(a[i], ' ');
  Writeln;
end.
