#!/bin/sh
# Makes schema-v2.dll: a database of schema version 2 (the last before timetable schemes), as velto-initdb of that
# version made it, with plans of every kind and status, holidays, a make-up workday and log rows in it. The
# migration tests upgrade a copy. The result is committed; run this again only to change it.
#   tests/data/make-schema-v2.sh VELTO_INITDB_OF_VERSION_2 [OUT]
# (velto-initdb built from a commit whose src/store/uSchema.h has kSchemaVersion = 2.) Needs the sqlcipher shell.
set -eu
initdb=$1
out=${2:-$(dirname "$0")/schema-v2.dll}
rm -f "$out"
"$initdb" "$out"
sqlcipher "$out" >/dev/null <<'SQL'
PRAGMA key = 'tor&bex';
PRAGMA kdf_iter = 4000;
PRAGMA cipher_page_size = 4096;
BEGIN;
INSERT INTO tb_Plan (PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, MusicUrl, LimitBeginDate, LimitEndDate)
VALUES
 ('一次性定时播放', '已启用', '开学典礼', '2016-09-01', '09:00:00', '09:30:00', '/music/开学.mp3', '不限制', '不限制'),
 ('一次性定时播放', '成功完成', '去年典礼', '2015-09-01', '09:00:00', '09:30:00', '/music/开学.mp3', '不限制', '不限制'),
 ('一次性定时播放', '等待播放', '排队的', '2016-03-28', '10:00:00', '10:05:00', '/music/a.mp3', '不限制', '不限制'),
 ('每天定时播放', '已启用', '起床', '每天', '06:30:00', '06:35:00', '/music/起床.mp3', '不限制', '不限制'),
 ('每天定时播放', '已禁用', '午休', '每天', '12:30:00', '12:31:00', '/music/午休.mp3', '2016-07-01', '2016-08-31'),
 ('每周定时播放', '已启用', '上课', '周一、二、三、四、五', '08:00:00', '08:00:10', '/music/上课.mp3', '不限制', '不限制'),
 ('每月定时播放', '已启用', '月末大扫除', '每月 31 号', '16:00:00', '16:30:00', '/music/扫除.mp3', '不限制', '不限制');
INSERT INTO tb_Holiday (Status, HolidayName, BeginDate, EndDate) VALUES ('已启用', '国庆节', '2016-10-01', '2016-10-07');
INSERT INTO tb_Workday (Status, WorkdayName, WorkDate, AsWeekDay) VALUES ('已启用', '国庆补班', '2016-10-09', '星期一');
INSERT INTO tb_Log (CreateTime, PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, MusicUrl, LimitBeginDate,
                    LimitEndDate, Reason)
VALUES ('2016-03-25 08:00:00', '每周定时播放', '成功完成', '上课', '周一、二、三、四、五', '08:00:00', '08:00:10',
        '/music/上课.mp3', '不限制', '不限制', NULL);
COMMIT;
SQL
