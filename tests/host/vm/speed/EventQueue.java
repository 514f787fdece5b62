// A discrete-event scheduler of many small objects: timed events in a binary heap,
// handlers behind an interface that schedule new events, timers cancelled and reused.
public class EventQueue {
    interface Handler {
        void fire(EventQueue q, Event e);
    }

    static final class Event {
        final long time;
        final int seq;
        final Handler handler;
        final int data;
        boolean cancelled;

        Event(long time, int seq, Handler handler, int data) {
            this.time = time;
            this.seq = seq;
            this.handler = handler;
            this.data = data;
        }

        boolean before(Event o) {
            return time < o.time || (time == o.time && seq < o.seq);
        }
    }

    private Event[] heap = new Event[16];
    private int size, seq;
    long now;
    int fired, cancelled;
    long checksum;

    Event schedule(long delay, Handler h, int data) {
        Event e = new Event(now + delay, seq++, h, data);
        if (size == heap.length) {
            Event[] bigger = new Event[size * 2];
            System.arraycopy(heap, 0, bigger, 0, size);
            heap = bigger;
        }
        int i = size++;
        while (i > 0) {
            int parent = (i - 1) / 2;
            if (!e.before(heap[parent])) break;
            heap[i] = heap[parent];
            i = parent;
        }
        heap[i] = e;
        return e;
    }

    Event next() {
        Event top = heap[0];
        Event last = heap[--size];
        heap[size] = null;
        int i = 0;
        for (;;) {
            int child = 2 * i + 1;
            if (child >= size) break;
            if (child + 1 < size && heap[child + 1].before(heap[child])) child++;
            if (!heap[child].before(last)) break;
            heap[i] = heap[child];
            i = child;
        }
        if (size > 0) heap[i] = last;
        return top;
    }

    void run(int limit) {
        while (size > 0 && fired < limit) {
            Event e = next();
            if (e.cancelled) {
                cancelled++;
                continue;
            }
            now = e.time;
            fired++;
            e.handler.fire(this, e);
        }
    }

    static final class Ticker implements Handler {
        final int period;

        Ticker(int period) {
            this.period = period;
        }

        public void fire(EventQueue q, Event e) {
            q.checksum += e.data * 3 + q.now;
            q.schedule(period, this, e.data + 1);
        }
    }

    static final class Spawner implements Handler {
        Event pending;

        public void fire(EventQueue q, Event e) {
            q.checksum ^= e.time * 7 + e.data;
            if (pending != null && (e.data & 3) == 0) pending.cancelled = true;
            pending = q.schedule(5 + e.data % 13, ONE_SHOT, e.data);
            q.schedule(3 + e.data % 7, this, e.data + 1);
        }
    }

    static final Handler ONE_SHOT = new Handler() {
        public void fire(EventQueue q, Event e) {
            q.checksum += e.data;
        }
    };

    public static void main(String[] args) {
        int limit = args.length > 0 ? Integer.parseInt(args[0]) : 20000;
        EventQueue q = new EventQueue();
        for (int i = 0; i < 8; i++) q.schedule(i, new Ticker(7 + i * 3), i * 100);
        for (int i = 0; i < 4; i++) q.schedule(i * 2, new Spawner(), i);
        q.run(limit);
        System.out.println("fired " + q.fired + " cancelled " + q.cancelled + " now " + q.now + " sum " + q.checksum);
    }
}
