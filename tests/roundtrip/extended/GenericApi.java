// A generic API: type parameters with bounds, wildcards, generic methods,
// generic nested classes and interfaces, anonymous classes inside a
// method and in a field initializer, a local class. Its generic signatures live only in Signature attributes and its
// nested classes only in InnerClasses records, so a caller compiled against
// the reassembled classes (callers/GenericApi/) sees them only if they
// came through. main prints what reflection reads of them.
import java.lang.reflect.Method;
import java.lang.reflect.TypeVariable;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collection;
import java.util.Comparator;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

public class GenericApi<K extends Comparable<K>, V> {
    public interface Mapper<P, R> {
        R apply(P value);
    }

    public static class Pair<A, B> {
        public final A first;
        public final B second;

        public Pair(A first, B second) {
            this.first = first;
            this.second = second;
        }

        public A first() {
            return first;
        }

        public <C> Pair<A, C> withSecond(C value) {
            return new Pair<A, C>(first, value);
        }
    }

    private final Map<K, List<V>> groups = new TreeMap<K, List<V>>();

    // An anonymous class outside any method, and no generic one: its
    // EnclosingMethod names no method.
    static final Runnable NOTHING = new Runnable() {
        public void run() {
        }
    };

    public void put(K key, V value) {
        List<V> list = groups.get(key);
        if (list == null) {
            list = new ArrayList<V>();
            groups.put(key, list);
        }
        list.add(value);
    }

    public List<V> get(K key) {
        List<V> list = groups.get(key);
        return list == null ? new ArrayList<V>() : list;
    }

    public Map<K, List<V>> asMap() {
        return groups;
    }

    public <R> List<R> mapValues(K key, Mapper<? super V, ? extends R> f) {
        List<R> out = new ArrayList<R>();
        for (V v : get(key))
            out.add(f.apply(v));
        return out;
    }

    @SafeVarargs
    public static <T> List<T> listOf(T... items) {
        return new ArrayList<T>(Arrays.asList(items));
    }

    public static <T extends Comparable<? super T>> T max(Collection<? extends T> items) {
        T best = null;
        for (T t : items)
            if (best == null || t.compareTo(best) > 0)
                best = t;
        return best;
    }

    public static void main(String[] args) {
        GenericApi<String, Integer> api = new GenericApi<String, Integer>();
        api.put("b", 2);
        api.put("a", 1);
        api.put("b", 3);
        Mapper<Integer, String> stars = new Mapper<Integer, String>() {
            public String apply(Integer n) {
                char[] s = new char[n];
                Arrays.fill(s, '*');
                return new String(s);
            }
        };
        System.out.println(api.asMap() + " " + api.mapValues("b", stars) + " " + max(listOf(3, 9, 4)));
        class Local {
        }
        for (Class<?> c : new Class<?>[] {stars.getClass(), NOTHING.getClass(), Local.class}) {
            Method in = c.getEnclosingMethod();
            System.out.println(c.getName() + ": anonymous " + c.isAnonymousClass() + ", local " + c.isLocalClass()
                    + ", in " + c.getEnclosingClass().getSimpleName() + "." + (in == null ? "-" : in.getName())
                    + ", simple name [" + c.getSimpleName() + "]");
        }
        System.out.println(Pair.class.getSimpleName() + " in " + Pair.class.getDeclaringClass().getSimpleName()
                + ", " + GenericApi.class.getDeclaredClasses().length + " member classes");
        for (TypeVariable<?> t : GenericApi.class.getTypeParameters())
            System.out.println("type parameter " + t + " extends " + Arrays.toString(t.getBounds()));
        Method[] methods = GenericApi.class.getDeclaredMethods();
        Arrays.sort(methods, new Comparator<Method>() {
            public int compare(Method a, Method b) {
                return a.toGenericString().compareTo(b.toGenericString());
            }
        });
        for (Method m : methods)
            System.out.println(m.toGenericString());
        try {
            System.out.println(GenericApi.class.getDeclaredField("groups").toGenericString());
        } catch (NoSuchFieldException e) {
            System.out.println(e);
        }
    }
}
