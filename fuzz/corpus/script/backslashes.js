document.writeln('<option value="C:\site\a.htm">C:\dir \u0041 \users \x4g a\\b it\'s end\</option>');
<option value="a\b">a\b</option>
<option value="x">a\\b</option>
