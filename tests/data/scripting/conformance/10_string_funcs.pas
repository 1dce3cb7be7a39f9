program StringFuncs;
uses SysUtils, StrUtils;
var
  s: string;
begin
  s := StringReplace('a-b-c', '-', '+', [rfReplaceAll]);
  Writeln(s);
  s := StringReplace('a-b-c', '-', '+', []);
  Writeln(s);
  s := StringReplace('aXbxc', 'x', '_', [rfReplaceAll, rfIgnoreCase]);
  Writeln(s);
  Writeln(IntToHex(255, 4), ' ', IntToHex(4096, 1));
  Writeln(ReverseString('abc'), ' ', DupeString('ab', 3));
  Writeln(LeftStr('abcdef', 2), ' ', RightStr('abcdef', 2), ' ', MidStr('abcdef', 3, 2));
  Writeln(PosEx('a', 'banana', 3), ' ', AnsiPos('n', 'banana'));
  Writeln(StrToIntDef('12x', -1), ' ', StrToIntDef('  42 ', -1), ' ', StrToInt('$FF'));
  Writeln(Concat('a', 'b', 'c'), ' ', BoolToStr(True, True), ' ', BoolToStr(False, True));
  Writeln(UpperCase(ExtractFileExt('/tmp/song.mp3')), ' ', ExtractFileName('/tmp/dir/song.mp3'));
  Writeln(ExtractFilePath('/tmp/dir/song.mp3'), ' ', ChangeFileExt('a/b.mp3', '.ogg'));
end.
