document.writeln('<option value="目录/index.html">目录</option>');
document.writeln('<option value="about.html">关于我们</option>');
document.writeln('<option value="下载.php?id=3#top">    下载</option>');
document.writeln('<option selected value="news/">新闻 &amp; 活动</option>');
document.writeln('<option value="mailto:contact@example.cn">联系</option>');
document.writeln('<option value="javascript:history.back()">返回</option>');
document.writeln('<option value="旧.html">旧页面</option>');
