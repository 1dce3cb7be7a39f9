program IfElse;
var i: Integer;

function Classify(n: Integer): string;
begin
  if n < 0 then
    Result := 'negative'
  else if n = 0 then
    Result := 'zero'
  else if n < 10 then
    Result := 'small'
  else
    Result := 'large';
end;

begin
  for i := -1 to 11 do
    if (i = -1) or (i = 0) or (i = 5) or (i = 11) then
      Writeln(i, ' ', Classify(i));
  if i > 100 then
    if i > 200 then Writeln('a')
    else Writeln('b');
  Writeln('done');
end.
