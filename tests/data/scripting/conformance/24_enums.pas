program Enums;
uses SysUtils;
type
  TDay = (Mon, Tue, Wed, Thu, Fri, Sat, Sun);
  TWeekend = Sat..Sun;
var
  d: TDay;
  w: TWeekend;
  names: array[TDay] of string;
begin
  for d := Mon to Sun do
    names[d] := 'day' + IntToStr(Ord(d));
  for d := Low(TDay) to High(TDay) do
    Write(Ord(d), '=', names[d], ' ');
  Writeln;
  d := Wed;
  Writeln(Ord(Succ(d)), ' ', Ord(Pred(d)), ' ', d > Tue, ' ', d = Wed);
  Writeln(d);
  w := Sun;
  Writeln(w, ' ', Ord(w), ' ', Ord(High(TWeekend)));
  d := TDay(4);
  Writeln(d);
end.
