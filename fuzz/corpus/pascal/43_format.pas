program FormatTest;
uses SysUtils;
begin
  Writeln(Format('%d items', [5]));
  Writeln(Format('[%5d] [%-5d] [%.3d]', [42, 42, 7]));
  Writeln(Format('%s and %s', ['this', 'that']));
  Writeln(Format('[%8s] [%-8s]', ['right', 'left']));
  Writeln(Format('%.2f %.0f %8.3f', [3.14159, 2.5, -1.5]));
  Writeln(Format('%x %X %.4x', [255, 3054, 10]));
  Writeln(Format('%%d literal, %d%%', [50]));
  Writeln(Format('%n', [1234567.891]));
  Writeln(Format('%1:s %0:s', ['a', 'b']));
  Writeln(Format('%s=%d', ['n', -12]));
  Writeln(FormatFloat('0.00', 3.14159), ' ', FormatFloat('#,##0.00', 1234567.5), ' ', FormatFloat('000', 7));
  Writeln(FormatFloat('0.###', 2.5), ' ', FormatFloat('0', 2.4));
end.
