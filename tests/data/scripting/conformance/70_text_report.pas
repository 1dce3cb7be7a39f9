program TextReport;
uses SysUtils;
type
  TSong = record
    Artist, Title: string;
    Ms: Integer;
  end;
var
  songs: array[0..2] of TSong;
  i, total: Integer;

function MsToStr(ms: Integer): string;
begin
  Result := Format('%d:%.2d', [ms div 60000, ms div 1000 mod 60]);
end;

begin
  songs[0].Artist := 'Alpha'; songs[0].Title := 'One'; songs[0].Ms := 185000;
  songs[1].Artist := 'Beta'; songs[1].Title := 'Two'; songs[1].Ms := 242500;
  songs[2].Artist := 'Gamma'; songs[2].Title := 'Three'; songs[2].Ms := 61000;
  total := 0;
  for i := 0 to High(songs) do
  begin
    Writeln(Format('%2d. %-6s - %-6s %s', [i + 1, songs[i].Artist, songs[i].Title, MsToStr(songs[i].Ms)]));
    total := total + songs[i].Ms;
  end;
  Writeln('Total: ', MsToStr(total));
end.
