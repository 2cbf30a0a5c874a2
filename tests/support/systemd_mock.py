# Fills the stand-in service manager of python3-dbusmock's systemd template on a private bus (argv[1])
# with two services, cron (started later by the test) and idle, and the manager calls the program uses
# that the template lacks. Prints "ready" once done.
import dbus, sys, time
bus = dbus.bus.BusConnection(sys.argv[1])
for _ in range(100):
    if bus.name_has_owner('org.freedesktop.systemd1'):
        break
    time.sleep(0.1)
o = bus.get_object('org.freedesktop.systemd1', '/org/freedesktop/systemd1')
m = dbus.Interface(o, 'org.freedesktop.DBus.Mock')
m.AddMockUnit('cron.service')
m.AddMockUnit('idle.service')
mgr = 'org.freedesktop.systemd1.Manager'
# As systemd does, an unknown name loads as a unit whose LoadState is "not-found".
m.AddMethod(mgr, 'LoadUnit', 's', 'o',
            "if args[0] in self.units:\n"
            "    ret = self.GetUnit(args[0])\n"
            "else:\n"
            "    ret = '/org/freedesktop/systemd1/unit/' + args[0].replace('.', '_').replace('-', '_')\n"
            "    if ret not in objects:\n"
            "        self.AddObject(ret, 'org.freedesktop.systemd1.Unit', "
            "{'Id': args[0], 'LoadState': 'not-found', 'ActiveState': 'inactive'}, [])")
m.AddMethod(mgr, 'ListUnitsByPatterns', 'asas', 'a(ssssssouso)',
            "ret = [('cron.service', 'Regular background program processing daemon', 'loaded', "
            "objects[self.units['cron.service']].Get('org.freedesktop.systemd1.Unit', 'ActiveState'), "
            "'running', '', self.units['cron.service'], 0, '', '/')]")
m.AddMethod(mgr, 'ListUnitFiles', '', 'a(ss)',
            "ret = [('/lib/systemd/system/cron.service', 'enabled'), ('/lib/systemd/system/idle.service', 'disabled'), "
            "('/lib/systemd/system/getty@.service', 'static'), ('/lib/systemd/system/a.timer', 'static')]")
print('ready')
