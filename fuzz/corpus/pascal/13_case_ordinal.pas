program CaseOrdinal;
type TColor = (Red, Green, Blue, Yellow);
var
  i: Integer;
  c: TColor;
  ch: Char;
begin
  for i := 0 to 12 do
    case i of
      0: Writeln(i, ' zero');
      1, 2, 3: Writeln(i, ' small');
      4..6: Writeln(i, ' medium');
      7..9, 11: Writeln(i, ' big');
    else
      Writeln(i, ' other');
    end;
  for c := Red to Yellow do
    case c of
      Red: Writeln('red');
      Green, Blue: Writeln('cool');
    else Writeln('warm');
    end;
  for ch := 'a' to 'f' do
    case ch of
      'a', 'e': Write('V');
      'b'..'d': Write('C');
    else Write('?');
    end;
  Writeln;
end.
