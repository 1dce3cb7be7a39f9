program DefaultParams;

function Greet(const Name: string; const Greeting: string = 'Hello'; Times: Integer = 1): string;
var i: Integer;
begin
  Result := '';
  for i := 1 to Times do Result := Result + Greeting + ' ' + Name + '. ';
end;

begin
  Writeln(Greet('Ann'));
  Writeln(Greet('Bob', 'Hi'));
  Writeln(Greet('Cy', 'Yo', 2));
end.
