program Booleans;
var
  calls: Integer;
  a, b: Boolean;

function T(n: Integer): Boolean;
begin
  calls := calls + 1;
  Result := n > 0;
end;

begin
  calls := 0;
  if T(0) and T(1) then Writeln('yes') else Writeln('no');
  Writeln('calls ', calls);
  calls := 0;
  if T(1) or T(0) then Writeln('yes') else Writeln('no');
  Writeln('calls ', calls);
  a := True; b := False;
  Writeln(a and b, ' ', a or b, ' ', a xor b, ' ', not a, ' ', not b);
  Writeln(a = b, ' ', a <> b, ' ', a > b, ' ', b < a);
  Writeln(Ord(True), ' ', Ord(False));
  Writeln((1 < 2) and (3 > 2), ' ', (1 > 2) or (2 = 2));
end.
