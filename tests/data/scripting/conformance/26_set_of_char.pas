program SetOfChar;
uses SysUtils;
var
  vowels, letters: set of Char;
  s: string;
  i, nv, nc: Integer;
  low: string;
begin
  vowels := ['a', 'e', 'i', 'o', 'u'];
  letters := ['a'..'z', 'A'..'Z'];
  s := 'Hello, World!';
  nv := 0; nc := 0;
  for i := 1 to Length(s) do
    if s[i] in letters then
    begin
      low := LowerCase(s[i]);
      if low[1] in vowels then Inc(nv) else Inc(nc);
    end;
  Writeln('vowels ', nv, ' consonants ', nc);
  Writeln('x' in ['a'..'z'], ' ', '5' in ['0'..'9'], ' ', '!' in letters);
end.
