program GotoTest;
label
  again, done;
var
  i: Integer;
begin
  i := 0;
again:
  Inc(i);
  if i < 5 then goto again;
  Writeln(i);
  if i = 5 then goto done;
  Writeln('skipped');
done:
  Writeln('done');
end.
