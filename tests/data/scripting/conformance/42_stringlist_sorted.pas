program SortedList;
uses Classes;
var
  sl: TStringList;
  i, idx: Integer;
begin
  sl := TStringList.Create;
  sl.Sorted := True;
  sl.Duplicates := dupIgnore;
  sl.Add('pear');
  sl.Add('fig');
  sl.Add('apple');
  sl.Add('fig');
  for i := 0 to sl.Count - 1 do Write(sl[i], ' ');
  Writeln(sl.Count);
  Writeln(sl.Find('fig', idx), ' ', idx);
  Writeln(sl.Find('grape', idx), ' ', idx);
  Writeln(sl.IndexOf('pear'));
  sl.Free;
end.
