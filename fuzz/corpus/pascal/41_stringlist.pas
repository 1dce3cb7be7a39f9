program StringListTest;
uses Classes, SysUtils;
var
  sl: TStringList;
  i: Integer;
begin
  sl := TStringList.Create;
  try
    sl.Add('banana');
    sl.Add('apple');
    sl.Add('cherry');
    Writeln(sl.Count, ' ', sl[0], ' ', sl.Strings[2]);
    Writeln(sl.IndexOf('apple'), ' ', sl.IndexOf('kiwi'));
    sl.Insert(1, 'date');
    sl.Delete(0);
    for i := 0 to sl.Count - 1 do Write(sl[i], ' ');
    Writeln;
    sl.Sort;
    for i := 0 to sl.Count - 1 do Write(sl[i], ' ');
    Writeln;
    sl[0] := 'APPLE';
    Writeln(sl[0]);
    sl.Clear;
    Writeln(sl.Count);
    sl.Add('a=1');
    sl.Add('b=2');
    Writeln(sl.Values['b'], ' ', sl.Names[0], ' ', sl.IndexOfName('b'));
    sl.Values['c'] := '3';
    Writeln(sl.Count, ' ', sl[2]);
    sl.Text := 'one' + #10 + 'two' + #10 + 'three';
    Writeln(sl.Count, ' ', sl[2]);
    sl.CommaText := 'x,y,"z w"';
    Writeln(sl.Count, ' ', sl[2], ' ', sl.CommaText);
  finally
    sl.Free;
  end;
end.
