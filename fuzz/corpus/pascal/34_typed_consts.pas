program TypedConsts;
const
  Limit = 10;
  Name = 'const';
  Ratio = 2.5;
  Big = Limit * 1000 + 7;
  Mask = $FF and not $0F;
  Flag = (Limit > 5) and True;
  Greeting: string = 'hi';
  Primes: array[1..5] of Integer = (2, 3, 5, 7, 11);
  Words: array[0..2] of string = ('zero', 'one', 'two');
  Origin: record X, Y: Integer; end = (X: 3; Y: 4);
  Counter: Integer = 0;
var
  i: Integer;
begin
  Writeln(Limit, ' ', Name, ' ', Ratio:0:1, ' ', Big, ' ', Mask, ' ', Flag);
  Writeln(Greeting, ' ', Primes[3], ' ', Words[2], ' ', Origin.X + Origin.Y);
  for i := 1 to 3 do Inc(Counter);
  Writeln(Counter);
  Writeln(Length(Name), ' ', High(Primes), ' ', Ord('A') + Limit);
end.
