{$mode objfpc}{$H+}
program CaseString;
var
  words: array[0..4] of string = ('apple', 'banana', 'cherry', 'date', 'fig');
  i: Integer;
begin
  for i := 0 to 4 do
    case words[i] of
      'apple': Writeln('A is for ', words[i]);
      'banana', 'cherry': Writeln('fruit ', words[i]);
    else
      Writeln('unknown ', words[i]);
    end;
end.
