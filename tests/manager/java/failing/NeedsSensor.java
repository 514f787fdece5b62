import javax.microedition.midlet.MIDlet;
import javax.microedition.sensor.SensorManager;

/** Needs an optional API the device lacks: its class is not found when the start uses it. */
public class NeedsSensor extends MIDlet {
    protected void startApp() {
        System.out.println("started NeedsSensor");
        SensorManager.findSensors("acceleration", null);
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
