program Dates;
uses SysUtils, DateUtils;
var
  d: TDateTime;
  y, m, dd, h, n, s, ms: Word;
begin
  d := EncodeDate(2024, 2, 29);
  DecodeDate(d, y, m, dd);
  Writeln(y, '-', m, '-', dd);
  Writeln(FormatDateTime('yyyy-mm-dd', d));
  Writeln(Trunc(d), ' ', DayOfWeek(d));
  d := d + EncodeTime(13, 45, 30, 0);
  Writeln(FormatDateTime('yyyy/mm/dd hh:nn:ss', d));
  DecodeTime(d, h, n, s, ms);
  Writeln(h, ':', n, ':', s);
  Writeln(IsLeapYear(2024), ' ', IsLeapYear(1900), ' ', IsLeapYear(2000));
  Writeln(DaysInAMonth(2023, 2), ' ', DaysInAMonth(2024, 2));
  Writeln(YearOf(d), ' ', MonthOf(d), ' ', DayOf(d));
  Writeln(FormatDateTime('dd.mm.yy', IncMonth(EncodeDate(2024, 1, 31), 1)));
  Writeln(Trunc(EncodeDate(1899, 12, 30)), ' ', Trunc(EncodeDate(2000, 1, 1)));
end.
