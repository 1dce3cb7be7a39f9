program Queens;
const N = 6;
var
  cols: array[1..N] of Integer;
  solutions: Integer;

function Safe(row, col: Integer): Boolean;
var r: Integer;
begin
  Result := True;
  for r := 1 to row - 1 do
    if (cols[r] = col) or (Abs(cols[r] - col) = row - r) then
    begin
      Result := False;
      Exit;
    end;
end;

procedure Place(row: Integer);
var c: Integer;
begin
  if row > N then
  begin
    Inc(solutions);
    if solutions = 1 then
    begin
      for c := 1 to N do Write(cols[c]);
      Writeln;
    end;
    Exit;
  end;
  for c := 1 to N do
    if Safe(row, c) then
    begin
      cols[row] := c;
      Place(row + 1);
    end;
end;

begin
  solutions := 0;
  Place(1);
  Writeln(solutions);
end.
