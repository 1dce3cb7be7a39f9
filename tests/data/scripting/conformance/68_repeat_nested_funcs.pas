program Primes;

function IsPrime(n: Integer): Boolean;
var d: Integer;
begin
  if n < 2 then Exit(False);
  d := 2;
  while d * d <= n do
  begin
    if n mod d = 0 then Exit(False);
    Inc(d);
  end;
  Result := True;
end;

var
  n, count: Integer;
begin
  n := 1;
  count := 0;
  repeat
    Inc(n);
    if IsPrime(n) then
    begin
      Inc(count);
      Write(n, ' ');
    end;
  until count = 15;
  Writeln;
end.
