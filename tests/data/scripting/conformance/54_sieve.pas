program Sieve;
const N = 10000;
var
  flags: array of Boolean;
  i, j, count: Integer;
begin
  SetLength(flags, N + 1);
  for i := 2 to N do flags[i] := True;
  i := 2;
  while i * i <= N do
  begin
    if flags[i] then
    begin
      j := i * i;
      while j <= N do
      begin
        flags[j] := False;
        j := j + i;
      end;
    end;
    Inc(i);
  end;
  count := 0;
  for i := 2 to N do
    if flags[i] then Inc(count);
  Writeln(count);
  for i := 9900 to N do
    if flags[i] then Write(i, ' ');
  Writeln;
end.
