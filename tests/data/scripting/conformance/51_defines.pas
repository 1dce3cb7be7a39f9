program Defines;
{$DEFINE FEATURE}
{$IFDEF FEATURE}
const Mode = 'feature on';
{$ELSE}
const Mode = 'feature off';
{$ENDIF}
{$UNDEF FEATURE}
{$IFNDEF FEATURE}
const Mode2 = 'undefined now';
{$ENDIF}
begin
  Writeln(Mode);
  Writeln(Mode2);
  {$IFDEF NOTDEFINED}
  Writeln('hidden');
  {$ELSE}
  Writeln('visible');
  {$ENDIF}
  {$IFDEF FEATURE} Writeln('no'); {$ENDIF}
end.
